#pragma once

#include <cerrno>

namespace store {

// Why a data file could not be opened, read or written: what the system
// said (its errno) or what the program found standing in the way. The
// store reports it; the window words it for the user.
struct Fault
{
    enum class Kind {
        None,
        System,            // the system refused a call: error holds its errno
        NotRegularFile,    // a FIFO, a device, a socket or a folder where a data file belongs
        DanglingLink,      // a link to nothing, which is never followed to make its target
        LinkOutsideFolder, // a link to a file outside its own folder, which is never written through
        BadRecordSize,     // a new record that is not 638 bytes long
        NotAFolder,        // a file or a link where a folder of the program's belongs
        LinkToOwnFile,     // a link to another of the program's own files (the lock, a row file), never written through
    };
    Kind kind = Kind::None;
    int error = 0;

    static Fault system(int error) { return {Kind::System, error != 0 ? error : EIO}; }
    // The errno of the call that has just failed, as a QFile that reports a
    // failed read or write leaves it.
    static Fault lastSystemError() { return system(errno); }

    bool isNone() const { return kind == Kind::None; }
    bool operator==(const Fault&) const = default;
};

} // namespace store
