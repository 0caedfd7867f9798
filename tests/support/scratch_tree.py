"""A scratch git worktree of a repository's HEAD, for the scripts that build the program with one of its rules
taken out and run a table of tests against it."""
import os
import subprocess


def run(command, cwd, **keywords):
    return subprocess.run(command, cwd=cwd, check=True, **keywords)


def scratch_tree(repository, folder):
    """A worktree of the repository's HEAD at `folder`, as HEAD has it."""
    head = subprocess.run(["git", "rev-parse", "HEAD"], cwd=repository, capture_output=True, text=True,
                          check=True).stdout.strip()
    if not os.path.isdir(folder):
        run(["git", "worktree", "add", "--detach", folder, head], repository, stdout=subprocess.DEVNULL)
    run(["git", "checkout", "--detach", "--quiet", head], folder)
    run(["git", "checkout", "--quiet", "--", "."], folder)
