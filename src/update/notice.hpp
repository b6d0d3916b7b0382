// The one-line notice about a newer version, printed at the end of a validate run.
#pragma once

#include <string>
#include <string_view>

#include "update/check.hpp"

namespace valmoro::update {

// "Dostepna aktualizacja v<latest> - sprawdz <address>\n". The address is the
// manifest's download address when that is a plain https address; otherwise the
// product's update page (/aktualizacja on the manifest's host).
std::string FormatUpdateNotice(const UpdateInfo& info, std::string_view manifestURL);

// The download address fit to print: control characters (terminal escapes),
// bidirectional overrides and broken bytes removed; empty unless what is left is
// an https address without blanks.
std::string safeDownloadURL(std::string_view served);

// https://<host>/aktualizacja for the manifest's host; empty when the manifest
// address has no host.
std::string updatePageURL(std::string_view manifestURL);

}  // namespace valmoro::update
