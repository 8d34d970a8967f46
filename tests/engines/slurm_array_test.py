"""A one-node Slurm cluster of the test's own (munged, slurmctld and slurmd
on private ports, every file in a temporary folder, nothing of /etc) runs
the README's job array over the folders of a tree: each task's status, as
Slurm records it, is the one its folder's contents give, and the converted
tree is the one a single run writes.

  slurm_array_test.py ZIQIAO_CLI README
"""

import getpass
import os
import re
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import engines_support as es  # noqa: E402

# ctest's TIMEOUT is above this, so that the test still stops what it started.
DEADLINE = 240


def slurm_conf(tmp, ports, host, cpus=4):
    user = getpass.getuser()
    lines = [
        f"ClusterName=zq{os.getpid()}",
        f"SlurmctldHost={host}(127.0.0.1)",
        f"SlurmctldPort={ports[0]}",
        f"SlurmdPort={ports[1]}",
        f"SlurmUser={user}",
        f"SlurmdUser={user}",
        "AuthType=auth/munge",
        "CredType=cred/munge",
        f"AuthInfo=socket={tmp}/munge/socket",
        f"StateSaveLocation={tmp}/state",
        f"SlurmdSpoolDir={tmp}/spool",
        f"SlurmctldPidFile={tmp}/slurmctld.pid",
        f"SlurmdPidFile={tmp}/slurmd.pid",
        f"SlurmctldLogFile={tmp}/slurmctld.log",
        f"SlurmdLogFile={tmp}/slurmd.log",
        # No systemd and no cgroups to lean on in a container.
        "ProctrackType=proctrack/linuxproc",
        "TaskPlugin=task/none",
        "JobAcctGatherType=jobacct_gather/none",
        "AccountingStorageType=accounting_storage/none",
        "JobCompType=jobcomp/none",
        "MpiDefault=none",
        "SelectType=select/cons_tres",
        "SelectTypeParameters=CR_Core",
        "SchedulerType=sched/builtin",
        "SlurmdParameters=config_overrides",
        "ReturnToService=2",
        # Finished tasks stay in slurmctld's records until the test has read them.
        "MinJobAge=3600",
        "SlurmctldTimeout=30",
        "SlurmdTimeout=30",
        f"NodeName={host} NodeAddr=127.0.0.1 CPUs={cpus} RealMemory=1000 State=UNKNOWN",
        f"PartitionName=engines Nodes={host} Default=YES MaxTime=5 State=UP",
    ]
    path = os.path.join(tmp, "slurm.conf")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def run(argv, env, timeout=30, check=True):
    done = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=timeout)
    if check and done.returncode != 0:
        raise AssertionError(f"{argv}: status {done.returncode}\n{done.stdout}{done.stderr}")
    return done


def start_cluster(services, tmp, env, host):
    """munged, then slurmctld and slurmd; True once the node takes jobs,
    False where a port was taken meanwhile."""
    for folder in ("state", "spool"):
        os.makedirs(os.path.join(tmp, folder), exist_ok=True)
    services.start(
        "slurmctld", ["slurmctld", "-D", "-i", "-f", env["SLURM_CONF"]], env)
    services.start(
        "slurmd", ["slurmd", "-D", "-N", host, "-f", env["SLURM_CONF"]], env)
    for _ in range(300):
        for name, proc in services.procs:
            if name.startswith("slurm") and proc.poll() is not None:
                return False
        state = run(["sinfo", "-h", "-N", "-o", "%T"], env, check=False).stdout.strip()
        if state == "idle":
            return True
        time.sleep(0.2)
    raise AssertionError(f"the node never became idle (last state {state!r})\n{services.logs()}")


def start_munge(services, tmp, env):
    munge = os.path.join(tmp, "munge")
    os.mkdir(munge, 0o711)
    key = os.path.join(munge, "munge.key")
    with open(os.open(key, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "wb") as f:
        f.write(os.urandom(1024))
    services.start(
        "munged",
        ["munged", "-F", f"--key-file={key}", f"--socket={munge}/socket",
         f"--pid-file={munge}/munged.pid", f"--seed-file={munge}/munged.seed",
         f"--log-file={munge}/munged.log"],
        env)
    for _ in range(100):
        if os.path.exists(f"{munge}/socket"):
            return
        services.check_running()
        time.sleep(0.1)
    raise AssertionError(f"munged made no socket\n{services.logs()}")


def task_statuses(job, env):
    """{task: (state, status)} from slurmctld's record of each task."""
    out = run(["scontrol", "show", "job", "-o", job], env).stdout
    tasks = {}
    for line in out.splitlines():
        fields = dict(re.findall(r"(\w+)=(\S*)", line))
        status, signal = fields["ExitCode"].split(":")
        if signal != "0":
            raise AssertionError(f"task {fields['ArrayTaskId']} ended by signal {signal}")
        tasks[int(fields["ArrayTaskId"])] = (fields["JobState"], int(status))
    return tasks


def main():
    cli, readme = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    job_script = es.recipe(readme, "SLURM_ARRAY_TASK_ID")
    submit = es.recipe(readme, "sbatch ")

    with es.services("ziqiao-slurm-", DEADLINE) as (tmp, services):
        work = os.path.join(tmp, "work")
        folders = es.make_tree(os.path.join(work, "letters"), folders=6, files=60, seed=23)
        with open(os.path.join(work, "convert-folder.sh"), "w") as f:
            f.write(job_script)
        es.make_output_folder(os.path.join(work, "out"))

        host = socket.gethostname().split(".")[0]
        env = dict(os.environ)
        env["PATH"] = os.path.dirname(cli) + os.pathsep + env.get("PATH", "")
        env.pop("SLURM_CONF", None)
        start_munge(services, tmp, env)
        for attempt in range(3):
            env["SLURM_CONF"] = slurm_conf(tmp, es.free_ports(2), host)
            if start_cluster(services, tmp, env, host):
                break
            # A port taken between choosing and binding: again on others.
            services.stop(["slurmctld", "slurmd"])
        else:
            raise AssertionError(f"no cluster after three tries\n{services.logs()}")

        start = time.monotonic()
        done = subprocess.run(
            ["sh", "-c", submit + 'echo "job=$job"\n'], cwd=work, env=env,
            capture_output=True, text=True, timeout=180)
        seconds = time.monotonic() - start
        job = re.search(r"^job=(\d+)", done.stdout, re.M)
        if not job:
            raise AssertionError(f"no job submitted\n{done.stdout}{done.stderr}\n{services.logs()}")
        tasks = task_statuses(job.group(1), env)
        # The recipe's own look at the records shows every task.
        if done.stdout.count("ExitCode=") != len(tasks):
            raise AssertionError(f"the recipe's scontrol shows:\n{done.stdout}")

        with open(os.path.join(work, "folders.txt")) as f:
            listed = [os.path.basename(line.rstrip("\n").rstrip("/")) for line in f]
        if listed != folders:
            raise AssertionError(f"folders.txt lists {listed}, not {folders}")
        want = {i: es.EXPECTED_STATUS.get(name, 0) for i, name in enumerate(folders)}
        got = {i: status for i, (_, status) in tasks.items()}
        if got != want:
            raise AssertionError(f"statuses per task {got}, not {want}\n{services.logs()}")
        for i, (state, status) in tasks.items():
            if state != ("COMPLETED" if status == 0 else "FAILED"):
                raise AssertionError(f"task {i} ({folders[i]}): {state} with status {status}")

        files, one_run = es.check_against_one_run(cli, ["-s", "--strict"], folders, work, "slurm")
        shown = ", ".join(f"{folders[i]} {got[i]}" for i in sorted(got))
        print(f"slurm: {len(tasks)} tasks, {files} files: statuses {shown}; "
              f"array {seconds:.2f} s from submission to the last task, one run {one_run:.2f} s")


if __name__ == "__main__":
    main()
