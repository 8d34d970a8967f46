#!/usr/bin/python3
"""Times the README's "many machines" recipes against one run on the same tree.

Writes FILES files of 1 to 20 KB of real text in 20 folders (as
many_files.py does), then times, in turns, with the median of RUNS each:

  ziqiao-cli -s -r -d OUT FOLDER...             one run over every folder
  the same with --no-sync                       (the module's writes are not synced)
  ls -d FOLDER... | parallel ziqiao-cli -s -r -d OUT {}      a job a folder
  Dask LocalCluster(4 workers): a future a folder, ziqiao-cli in each
  Dask LocalCluster(4 workers): a bag of ziqiao.convert a file (with the module)
  Slurm, one node: a job array, a task a folder (sbatch --wait)

The clusters are started once, before the runs, and their start is printed
apart. Each engine's tree is checked against the one run's. Slurm's figure is
mostly its scheduling and sbatch's polling, not conversion.

  engines_bench.py --cli PATH --work DIR [--files 5000] [--runs 3]
                   [--no-slurm] [--no-dask]
"""
import argparse
import os
import shutil
import socket
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "engines"))
import engines_support as es  # noqa: E402
import many_files  # noqa: E402
import slurm_array_test as slurm  # noqa: E402

JOB = """#!/bin/sh
folder=$(sed -n "$((SLURM_ARRAY_TASK_ID + 1))p" folders.txt)
exec ziqiao-cli -s -r -d out "$folder"
"""


def convert_folder(folder):
    return subprocess.run(["ziqiao-cli", "-s", "-r", "-d", "out", folder],
                          stderr=subprocess.DEVNULL).returncode


def convert_file(path):
    import pathlib
    import ziqiao
    target = pathlib.Path("out", *pathlib.Path(path).parts[1:])
    try:
        data = ziqiao.convert(pathlib.Path(path).read_bytes(), "s")
    except ziqiao.RefusedError:
        return 4  # as the command line: nothing written
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(data)
    return 0


def fresh_out():
    shutil.rmtree("out", ignore_errors=True)
    os.mkdir("out")


def timed(run):
    fresh_out()
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--files", type=int, default=5000)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--no-slurm", action="store_true")
    ap.add_argument("--no-dask", action="store_true")
    args = ap.parse_args()
    cli = os.path.abspath(args.cli)
    work = os.path.abspath(args.work)

    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    src, total = many_files.make_files(work, "big5", args.files)
    os.rename(src, os.path.join(work, "letters"))
    os.chdir(work)
    folders = sorted(f"letters/{n}" for n in os.listdir("letters"))
    with open("folders.txt", "w") as f:
        f.write("".join(name + "\n" for name in folders))
    with open("convert-folder.sh", "w") as f:
        f.write(JOB)
    os.environ["PATH"] = os.path.dirname(cli) + os.pathsep + os.environ["PATH"]
    print(f"{args.files} files, {total / 1e6:.1f} MB in {len(folders)} folders; "
          f"{os.cpu_count()} processors, load {os.getloadavg()[0]:.1f}")

    def quiet(argv, **kw):
        return subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)

    engines = {
        "one run": lambda: quiet([cli, "-s", "-r", "-d", "out", *folders]),
        # The module's writes are not synced; nor are these.
        "one run --no-sync": lambda: quiet([cli, "-s", "--no-sync", "-r", "-d", "out", *folders]),
        "parallel": lambda: quiet("ls -d letters/*/ | parallel ziqiao-cli -s -r -d out {}",
                                  shell=True),
    }
    timed(engines["one run"])
    shutil.rmtree("ref", ignore_errors=True)
    os.rename("out", "ref")

    tmp = es.private_folder("ziqiao-engines-bench-")
    services = es.Services(tmp, 3600)
    cluster = None
    try:
        if not args.no_dask:
            os.environ["DASK_TEMPORARY_DIRECTORY"] = os.path.join(tmp, "dask")
            from dask.distributed import Client, LocalCluster
            import dask.bag
            start = time.perf_counter()
            cluster = LocalCluster(n_workers=4, threads_per_worker=1)
            client = Client(cluster)
            print(f"dask: cluster up in {time.perf_counter() - start:.2f} s")
            engines["dask, a folder a task"] = lambda: client.gather(
                client.map(convert_folder, folders, pure=False))
            try:
                import ziqiao  # noqa: F401
                files = sorted(os.path.join(top, n) for top, _, names in os.walk("letters")
                               for n in names)
                engines["dask, ziqiao.convert a file"] = lambda: dask.bag.from_sequence(
                    files, npartitions=16).map(convert_file).compute()
            except ImportError:
                print("dask in process: no module ziqiao on PYTHONPATH, not timed")
        if not args.no_slurm:
            host = socket.gethostname().split(".")[0]
            env = dict(os.environ)
            start = time.perf_counter()
            slurm.start_munge(services, tmp, env)
            env["SLURM_CONF"] = slurm.slurm_conf(tmp, es.free_ports(2), host, os.cpu_count())
            if not slurm.start_cluster(services, tmp, env, host):
                sys.exit("slurm: the cluster did not start\n" + services.logs())
            print(f"slurm: cluster up in {time.perf_counter() - start:.2f} s")
            engines["slurm array"] = lambda: quiet(
                ["sbatch", "--wait", f"--array=0-{len(folders) - 1}", "--output=/dev/null",
                 "convert-folder.sh"], env=env)

        times = {name: [] for name in engines}
        for _ in range(args.runs):
            for name, run in engines.items():
                times[name].append(timed(run))
                es.check_same_tree("out", "ref", name)
        base = statistics.median(times["one run"])
        for name, values in times.items():
            median = statistics.median(values)
            print(f"{name:32s} median {median:7.3f} s  (min {min(values):.3f}, "
                  f"max {max(values):.3f})  {median / base:6.2f} x one run")
    finally:
        if cluster is not None:
            client.close()
            cluster.close()
        services.stop()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
