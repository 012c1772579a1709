#pragma once

// Addresses that come from outside the program (the service's replies, the
// stored material files, what the operator typed) are loaded or fetched only
// when they are web addresses: http or https, with a host. Local files,
// data:, javascript: and every other scheme, relative paths and empty
// addresses are refused, with one log line naming the address's scheme.
//
// A host written without a scheme ("example.com/live", as the add-page
// dialog takes it) is a web address too, read as http.

#include <QString>

namespace outsideaddress {

// The address to load: an http or https address as it stands, a bare host
// with "http://" before it. Empty when refused; then the log has the line
// "[HX2] <use>: refused address with the scheme "<scheme>" ...".
QString webAddress(const QString &address, const char *use);

// The same rule without the log line.
bool isWebAddress(const QString &address);

} // namespace outsideaddress
