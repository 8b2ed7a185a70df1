#pragma once

// Whether the workspace is drawn light or dark.
enum class Brightness { Light, Dark };
