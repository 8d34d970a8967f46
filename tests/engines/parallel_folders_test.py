"""GNU parallel runs the README's job a folder over a tree: the job log
holds each folder's status as its contents give it, and the converted tree
is the one a single run writes.

  parallel_folders_test.py ZIQIAO_CLI README
"""

import csv
import os
import shlex
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import engines_support as es  # noqa: E402

DEADLINE = 100


def main():
    cli, readme = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    recipe = es.recipe(readme, "parallel ")

    with es.services("ziqiao-parallel-", DEADLINE) as (tmp, services):
        work = os.path.join(tmp, "work")
        folders = es.make_tree(os.path.join(work, "letters"), folders=6, files=120, seed=2323)
        es.make_output_folder(os.path.join(work, "out"))
        env = dict(os.environ)
        env["PATH"] = os.path.dirname(cli) + os.pathsep + env.get("PATH", "")
        # Whatever parallel keeps of its own stays in the test's folder.
        env["PARALLEL_HOME"] = os.path.join(tmp, "parallel")
        done = subprocess.run(["sh", "-c", recipe], cwd=work, env=env,
                              capture_output=True, text=True, timeout=DEADLINE - 20)
        # Its own status counts the failed jobs.
        if done.returncode != 3:
            raise AssertionError(f"parallel: status {done.returncode}, not 3\n{done.stderr}")

        with open(os.path.join(work, "convert.log"), newline="") as f:
            log = list(csv.DictReader(f, delimiter="\t"))
        statuses = {}
        for row in log:
            # The folder, as parallel quoted it for the shell.
            folder = os.path.basename(shlex.split(row["Command"])[-1].rstrip("/"))
            statuses[folder] = (int(row["Exitval"]), int(row["Signal"]))
        want = {name: (es.EXPECTED_STATUS.get(name, 0), 0) for name in folders}
        if statuses != want:
            raise AssertionError(f"statuses per folder {statuses}, not {want}")

        files, _ = es.check_against_one_run(cli, ["-s", "--strict"], folders, work, "parallel")
        print(f"parallel: {len(log)} jobs, {files} files, statuses as their folders give")


if __name__ == "__main__":
    main()
