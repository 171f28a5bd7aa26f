#pragma once
// The computer's and the logged-on user's names, as log-file names and labels use them.
#include <QString>

namespace platform {

// The host name, or "Unknow Host!" when it cannot be had.
QString hostName();
// The name of the effective user, or "Unknow User!" when it cannot be had.
QString osUserName();

} // namespace platform
