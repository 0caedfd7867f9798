"""What a power cut keeps of the folders a killed program wrote: only what it synced. The fault shim's log of the
program's calls up to the kill, with R9_FAULT_SYNCED's copies of each file as its fsync or fdatasync left it, and
the folders as they were before the run, give per folder the names its last fsync made lasting (the names it had
before the run where it was never synced) and per file the bytes its last sync made lasting (none for a file never
synced: it comes back empty). A write-back started by sync_file_range makes nothing lasting; a sync of the whole
file system makes everything so. The folders on disk are then made so: names the program made that did not last
go, names it removed or renamed away that did come back, and every file it wrote holds what it last synced.

usage as a check of the model itself: power_cut.py <shim.so> (calls under the shim from this interpreter)"""
import itertools
import os
import shutil
import subprocess
import sys
import tempfile

from batch_faults import shim_calls

# The syncs after which what they sync lasts: a file's bytes, or a folder's names.
LASTING_SYNCS = ("fsync", "fdatasync")
WHOLE_SYNCS = ("syncfs", "sync")


def folder_state(folders):
    """The files and folders under `folders`, as {path: bytes} and a set of folder paths; links are no file of the
    program's and are left out."""
    files, dirs = {}, set()
    for top in folders:
        for here, subdirs, names in os.walk(top):
            dirs.add(here)
            for name in names:
                path = os.path.join(here, name)
                if not os.path.islink(path) and os.path.isfile(path):
                    with open(path, "rb") as f:
                        files[path] = f.read()
    return files, dirs


class Model:
    """The folders' names and files' bytes, lasting and current, as the calls change them."""

    def __init__(self, files, dirs):
        self.ids = itertools.count()
        self.names = {}  # current name -> file
        self.lasting = {}  # file -> the bytes its last sync made lasting, None before any
        for path, data in files.items():
            self.names[path] = self.new_file(data)
        self.dirs = set(dirs)
        self.lasting_dirs = set(dirs)
        # A folder's lasting names, as its last sync left them: before the run, those it had.
        self.listed = {d: self.children(d) for d in dirs}
        self.touched = set(files)

    def new_file(self, data=None):
        number = next(self.ids)
        self.lasting[number] = data
        return number

    def children(self, folder):
        files = {p: f for p, f in self.names.items() if os.path.dirname(p) == folder}
        subdirs = {d for d in self.dirs if os.path.dirname(d) == folder}
        return files, subdirs

    def call(self, kind, function, paths, synced):
        path = paths[0]
        if kind == "open" and path not in self.names:
            self.names[path] = self.new_file()
        elif kind == "sync" and function in LASTING_SYNCS:
            if path in self.dirs:
                self.listed[path] = self.children(path)
            elif path in self.names:
                self.lasting[self.names[path]] = synced()
        elif kind == "sync" and function in WHOLE_SYNCS:
            for name, number in self.names.items():
                with open(name, "rb") as f:
                    self.lasting[number] = f.read()
            self.listed = {d: self.children(d) for d in self.dirs}
            self.lasting_dirs = set(self.dirs)
        elif kind == "rename" and path in self.names:
            self.names[paths[1]] = self.names.pop(path)
        elif kind == "rename" and path in self.dirs:
            raise AssertionError(f"a folder renamed: {paths}; the model knows no such call")
        elif kind == "unlink":
            self.names.pop(path, None)
            self.dirs.discard(path)
        elif kind == "mkdir":
            self.dirs.add(path)
        self.touched.update(paths)

    def after_the_cut(self):
        """The files and folders that last: {path: bytes}, {folder}."""
        files, dirs = {}, set()

        def walk(folder):
            dirs.add(folder)
            names, subdirs = self.listed.get(folder, ({}, set()))
            for name, number in names.items():
                files[name] = self.lasting[number] if self.lasting[number] is not None else b""
            for subdir in subdirs:
                walk(subdir)

        for top in self.lasting_dirs:
            if os.path.dirname(top) not in self.lasting_dirs:
                walk(top)
        return files, dirs


def cut_power(folders, before, calls, synced_folder):
    """Makes `folders` hold what a power cut at the end of `calls` (the shim's lines, all made) leaves of them;
    `before` is their folder_state before the run. Files no call touched stay as they are."""
    model = Model(*before)
    for number, (kind, _, function, result, paths, injected) in enumerate(calls, 1):
        if result != 0 or injected:
            continue

        def synced(number=number):
            with open(os.path.join(synced_folder, str(number)), "rb") as f:
                return f.read()

        model.call(kind, function, paths, synced)
    files, dirs = model.after_the_cut()
    now_files, now_dirs = folder_state(folders)
    for path in sorted(set(now_files) | set(files)):
        if path not in model.touched:
            continue
        if path not in files:
            os.remove(path)
        elif now_files.get(path) != files[path]:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(files[path])
    for folder in sorted(now_dirs - dirs, key=len, reverse=True):
        if folder in model.touched and os.path.isdir(folder):
            shutil.rmtree(folder)


def check_model(shim):
    """The model against calls this interpreter makes under the shim: a file synced then written again, a
    temporary renamed over a page with and without its folder's sync, a removal never synced, a folder made and
    synced into its parent or not."""
    root = tempfile.mkdtemp(prefix="r9-power-")
    try:
        top = os.path.join(root, "top")
        os.makedirs(top)
        for name, data in (("page", b"old page"), ("gone", b"removed, unsynced"), ("kept", b"kept page")):
            with open(os.path.join(top, name), "wb") as f:
                f.write(data)
        before = folder_state([top])
        synced = os.path.join(root, "synced")
        os.makedirs(synced)
        log = os.path.join(root, "calls.txt")
        script = f"""
import os
top = {top!r}
def put(name, data, sync):
    fd = os.open(os.path.join(top, name), os.O_WRONLY | os.O_CREAT | os.O_APPEND)
    os.write(fd, data)
    if sync:
        os.fdatasync(fd)
    os.close(fd)
def sync_folder(folder):
    fd = os.open(folder, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)
put("kept", b" + synced", True)
put("kept", b" + unsynced", False)
put("page.tmp", b"new page", True)
os.rename(os.path.join(top, "page.tmp"), os.path.join(top, "page"))
put("lasting.tmp", b"lasting", True)
os.rename(os.path.join(top, "lasting.tmp"), os.path.join(top, "lasting"))
os.mkdir(os.path.join(top, "sub"))
sync_folder(top)
put("sub/inner", b"inner", True)
os.unlink(os.path.join(top, "gone"))
put("unsynced name", b"data synced, name not", True)
os.rename(os.path.join(top, "lasting"), os.path.join(top, "renamed"))
os.mkdir(os.path.join(top, "later"))
put("later/x", b"x", True)
"""
        env = dict(os.environ, LD_PRELOAD=shim, R9_FAULT_DIRS=top, R9_FAULT_LOG=log, R9_FAULT_SYNCED=synced)
        subprocess.run([sys.executable, "-c", script], env=env, check=True)
        cut_power([top], before, shim_calls(log), synced)
        after = {os.path.relpath(p, top): d for p, d in folder_state([top])[0].items()}
        expected = {"kept": b"kept page + synced", "page": b"new page", "lasting": b"lasting",
                    "gone": b"removed, unsynced"}
        folders = (os.path.isdir(os.path.join(top, "sub")), os.path.exists(os.path.join(top, "later")))
        if after != expected or folders != (True, False):
            raise AssertionError(f"the power cut left {after}, not {expected} (with sub/ empty and no later/)")
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    check_model(os.path.abspath(sys.argv[1]))
    print("ok")
