// Console probes of the command layer: is a standard stream a console? The
// answer is taken afresh on each call, since a stream can be redirected by the
// caller at any time (and tests do so).
#pragma once

namespace valmoro::cmd {

// True when the stream's file status says "character device"; false when the
// status cannot be taken.
bool StdoutIsTerminal();
bool StderrIsTerminal();
bool IsCharacterDevice(int fd);

}  // namespace valmoro::cmd
