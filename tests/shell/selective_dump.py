"""What the numeric checks of the main window's selective runs share: running one test of the run with
its dump variable set, reading the dump it wrote, and the closing line."""
import os
import subprocess
import tempfile


def run_dumped(binary, test_filter, variable, read, timeout):
    """Runs the tests `test_filter` of `binary` with `variable` naming a dump file; returns read(path) of
    the dump, or None (after printing the run's output) when the run failed."""
    with tempfile.TemporaryDirectory() as folder:
        dump = os.path.join(folder, 'dump.txt')
        env = dict(os.environ, LC_ALL='C.UTF-8')
        env[variable] = dump
        run = subprocess.run([binary, '--gtest_filter=' + test_filter], env=env, capture_output=True, text=True,
                             timeout=timeout)
        if run.returncode != 0:
            print(run.stdout[-4000:], run.stderr[-4000:])
            print('the main-window run failed')
            return None
        return read(dump)


def finish(title, failures):
    """Prints the failures and the closing line; the exit status."""
    for text in failures:
        print(text)
    print(f'{title}: ' + ('ok' if not failures else f'{len(failures)} failures'))
    return 1 if failures else 0
