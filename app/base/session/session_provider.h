#pragma once

class Session;

// The application-wide holder of the one Session. The start-up puts the Session it restored
// here; every screen that reads the Session itself (the till, the records browser, the Sync
// page) takes it from here.
namespace session_provider {

Session &session();
bool hasSession();
// Installs the Session (start-up and tests); nullptr empties the holder.
void install(Session *session);

}  // namespace session_provider
