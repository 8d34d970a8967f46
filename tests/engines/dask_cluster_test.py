"""A Dask LocalCluster of the test's own (worker processes, ports the
system picks, its files in a temporary folder) converts a tree of a few
hundred files as the README says: a task a folder through the command line,
or with `module`, a task a file in process through the module ziqiao. Each
writes what one `ziqiao-cli -s -r -d` run writes, and each folder's status
is the one its contents give.

  dask_cluster_test.py cli|module ZIQIAO_CLI README
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import engines_support as es  # noqa: E402

# ctest's TIMEOUT is above this, so that the test still stops what it started.
DEADLINE = 150

# Without --strict a loss is no failure.
STATUS = {es.REFUSED: 4, es.BLOCKED: 1}


def file_status(path):
    """A file's status in process: the blocked folder's cannot be written,
    the refused folder's b.txt is refused."""
    folder, name = path.split(os.sep)[1], os.path.basename(path)
    if folder == es.BLOCKED:
        return 1
    return 4 if folder == es.REFUSED and name == "b.txt" else 0


def run_recipe(code):
    """Runs a README block as a program of its own would; its functions
    go to the workers by value, as a script's do."""
    names = {"__name__": "__main__"}
    exec(compile(code, "README.md", "exec"), names)
    return names


def main():
    mode, cli, readme = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    recipe = es.recipe(readme, "convert_folder" if mode == "cli" else "convert_file")

    with es.services("ziqiao-dask-", DEADLINE) as (tmp, services):
        work = os.path.join(tmp, "work")
        folders = es.make_tree(os.path.join(work, "letters"), folders=8, files=300, seed=230)
        es.make_output_folder(os.path.join(work, "out"))
        # The workers inherit the folder, the PATH and where Dask keeps its files.
        os.chdir(work)
        os.environ["PATH"] = os.path.dirname(cli) + os.pathsep + os.environ.get("PATH", "")
        os.environ["DASK_TEMPORARY_DIRECTORY"] = os.path.join(tmp, "dask")

        start = time.monotonic()
        names = run_recipe(recipe)
        seconds = time.monotonic() - start
        if mode == "cli":
            statuses = {os.path.basename(k): v for k, v in names["statuses"].items()}
            want = {name: STATUS.get(name, 0) for name in folders}
        else:
            statuses = names["statuses"]
            inputs = es.read_tree("letters")
            want = {os.path.join("letters", k): file_status(os.path.join("letters", k))
                    for k, v in inputs.items() if v is not None}
        if statuses != want:
            raise AssertionError(f"statuses {statuses}, not {want}")
        files, one_run = es.check_against_one_run(cli, ["-s"], folders, work, f"dask ({mode})")
        print(f"dask ({mode}): {len(folders)} folders, {files} files: "
              f"{seconds:.2f} s with the cluster's start and stop, one run {one_run:.2f} s")


if __name__ == "__main__":
    main()
