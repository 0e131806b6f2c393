"""A file system of the tests' own, through FUSE: it shows a folder as it
is, except that one read or one write of one file fails, or comes back
short. The kernel's I/O workers read and write through it as the program
does, so a fault reaches every path the program may take.

    python3 fault_fs.py FOLDER MOUNTPOINT CONTROL LOG

CONTROL holds the fault for the next open of its file, `OP NAME OFFSET
ACTION`: from the first OP (read or write) of NAME whose bytes reach
OFFSET, each one fails with the errno named by ACTION, as a disk that has
failed or is full does; EINTR and EAGAIN fail that one only, as does an
errno named after `once-` (`once-EIO`), and `short` makes it stop before
OFFSET. OP `flush` makes the next close of the file fail, once, with the
errno named. LOG gets a line `OP NAME PID` for each read and write, with
the thread that asked. Runs in the foreground until unmounted.

Reads go through the kernel's page cache, as on most file systems; each
write reaches this file system when the program makes it. A name is
removed at once, even while a file by it is still open (the kernel lets
go of a ring's files a moment after the program has exited).
"""
import errno
import os
import sys

from fusepy import FUSE, FuseOSError, Operations, fuse_get_context


class FaultFs(Operations):
    use_ns = True

    def __init__(self, folder, control, log):
        self.folder = folder
        self.control = control
        self.log = open(log, "a", buffering=1)
        self.fault = None  # (op, path, offset, action), until it fires

    def _real(self, path):
        return os.path.join(self.folder, path.lstrip("/"))

    def _arm(self, path):
        try:
            with open(self.control) as control:
                op, name, offset, action = control.read().split()
        except (OSError, ValueError):
            return
        if "/" + name == path:
            self.fault = (op, path, int(offset), action)

    def _faulted(self, op, path, size, offset):
        """The count to give instead of `size`, or None; raises for an errno."""
        self.log.write("%s %s %d\n" % (op, path.lstrip("/"), fuse_get_context()[2]))
        if self.fault is None:
            return None
        fault_op, fault_path, at, action = self.fault
        if fault_op != op or fault_path != path or offset + size <= at:
            return None
        if action in ("short", "EINTR", "EAGAIN") or action.startswith("once-"):
            self.fault = None
        if action == "short":
            return max(at - offset, 1)
        raise FuseOSError(getattr(errno, action[len("once-"):] if action.startswith("once-") else action))

    def getattr(self, path, fh=None):
        st = os.lstat(self._real(path))
        return {key: getattr(st, key) for key in (
            "st_mode", "st_nlink", "st_size", "st_uid", "st_gid", "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._real(path))

    def open(self, path, flags):
        self._arm(path)
        return os.open(self._real(path), flags)

    def create(self, path, mode, fi=None):
        self._arm(path)
        return os.open(self._real(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def truncate(self, path, length, fh=None):
        os.truncate(self._real(path), length)

    def unlink(self, path):
        os.unlink(self._real(path))

    def read(self, path, size, offset, fh):
        count = self._faulted("read", path, size, offset)
        return os.pread(fh, size if count is None else count, offset)

    def write(self, path, data, offset, fh):
        count = self._faulted("write", path, len(data), offset)
        return os.pwrite(fh, data if count is None else data[:count], offset)

    def flush(self, path, fh):
        if self.fault is not None and self.fault[0] == "flush" and self.fault[1] == path:
            action = self.fault[3]
            self.fault = None
            raise FuseOSError(getattr(errno, action))
        return 0

    def release(self, path, fh):
        os.close(fh)
        return 0


if __name__ == "__main__":
    folder, mountpoint, control, log = sys.argv[1:5]
    FUSE(FaultFs(folder, control, log), mountpoint, foreground=True, big_writes=True, hard_remove=True,
         entry_timeout=0, attr_timeout=0)
