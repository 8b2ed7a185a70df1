#pragma once

// The platform's own wording of refusals that several endpoints share; clients show these
// texts to the user as they come.
namespace error_texts {

inline constexpr char notFound[] = "Not found.";
inline constexpr char required[] = "This field is required.";
inline constexpr char blank[] = "This field may not be blank.";
inline constexpr char notNull[] = "This field may not be null.";
inline constexpr char notString[] = "Not a valid string.";
inline constexpr char validNumber[] = "A valid number is required.";
inline constexpr char validInteger[] = "A valid integer is required.";

}  // namespace error_texts
