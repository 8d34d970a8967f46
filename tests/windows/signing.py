#!/usr/bin/env python3
"""The signing step with a throw-away self-signed certificate: the
installer is made as the installer target makes it, and the zip as cpack
makes it, given the certificate; both programs (in each) and the installer
must then carry a signature that osslsigncode verifies against that
certificate, and against no other.
Then the signed installer goes through installer.py, which checks the
uninstaller it writes, and the installed programs, for the same signature.

Without a trusted root, `verify -CAfile` with the certificate itself as
the only root proves what a release needs proven here: the file's digest
is the one signed, and the signer is that certificate.

  signing.py --cmake CMAKE --cpack CPACK --cpack-config CPackConfig.cmake
             --builder BuildInstaller.cmake --binary-dir DIR
             --nsi NSI --icon ICO --makensis MAKENSIS --sign-script SCRIPT
             --scripts DIR --data DIR --version VERSION --work DIR
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import installer  # noqa: E402


def make_certificate(folder, name):
    key, pem, p12 = folder / f"{name}.key", folder / f"{name}.pem", folder / f"{name}.p12"
    password = folder / f"{name}.password"
    password.write_text("throw away, 一次\n")
    password.chmod(0o600)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                    str(key), "-out", str(pem), "-days", "2", "-subj", f"/CN={name}"],
                   check=True, capture_output=True, timeout=120)
    subprocess.run(["openssl", "pkcs12", "-export", "-inkey", str(key), "-in", str(pem),
                    "-out", str(p12), "-passout", f"file:{password}"],
                   check=True, capture_output=True, timeout=120)
    return pem, p12, password


def verify(path, certificate):
    return subprocess.run(["osslsigncode", "verify", "-in", str(path), "-CAfile",
                           str(certificate)], capture_output=True, text=True, timeout=60)


def main():
    parser = argparse.ArgumentParser()
    for name in ("cmake", "cpack", "cpack-config", "builder", "binary-dir", "nsi", "icon",
                 "makensis", "sign-script", "scripts", "data", "work"):
        parser.add_argument("--" + name, type=pathlib.Path, required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    if shutil.which("osslsigncode") is None or shutil.which("openssl") is None:
        print("osslsigncode or openssl is missing (scripts/install-deps.sh)", file=sys.stderr)
        return 1
    work = args.work
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    work.chmod(0o700)
    pem, p12, password = make_certificate(work, "ziqiao test signer")
    other, _, _ = make_certificate(work, "someone else")
    stage, setup = work / "stage", work / "ziqiao-setup.exe"
    result = subprocess.run(
        [str(args.cmake), f"-DBINARY_DIR={args.binary_dir}", f"-DSTAGE={stage}",
         f"-DOUTFILE={setup}", f"-DNSI={args.nsi}", f"-DVERSION={args.version}",
         f"-DICON={args.icon}", f"-DMAKENSIS={args.makensis}",
         f"-DSIGN_SCRIPT={args.sign_script}", f"-DPKCS12={p12}", f"-DPASSWORD_FILE={password}",
         "-P", str(args.builder)], capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        print(f"the signed installer was not made:\n{result.stdout}{result.stderr}",
              file=sys.stderr)
        return 1

    # The zip, made with the same certificate.
    result = subprocess.run(
        [str(args.cpack), "--config", str(args.cpack_config), "-B", str(work / "zip"),
         "-D", f"CPACK_ZIQIAO_SIGN_PKCS12={p12}",
         "-D", f"CPACK_ZIQIAO_SIGN_PASSWORD_FILE={password}"],
        capture_output=True, text=True, timeout=300)
    zips = list((work / "zip").glob("*.zip"))
    if result.returncode != 0 or len(zips) != 1:
        print(f"the signed zip was not made:\n{result.stdout}{result.stderr}", file=sys.stderr)
        return 1
    with zipfile.ZipFile(zips[0]) as archive:
        for member in archive.namelist():
            if member.endswith(".exe"):
                (work / "zip" / pathlib.PurePosixPath(member).name).write_bytes(
                    archive.read(member))
    zipped = [work / "zip" / "ziqiao.exe", work / "zip" / "ziqiao-cli.exe"]

    faults = []
    for path in (stage / "ziqiao.exe", stage / "ziqiao-cli.exe", setup, *zipped):
        good = verify(path, pem)
        if good.returncode != 0 or "Signature verification: ok" not in good.stdout \
                or "Subject: /CN=ziqiao test signer" not in good.stdout:
            faults.append(f"{path}: not verified as signed by the test certificate:\n"
                          f"{good.stdout}{good.stderr}")
        if verify(path, other).returncode == 0:
            faults.append(f"{path}: verified against a certificate that did not sign it")
    # One byte changed after signing is seen.
    tampered = work / "tampered.exe"
    data = bytearray((stage / "ziqiao-cli.exe").read_bytes())
    data[len(data) // 2] ^= 0xFF
    tampered.write_bytes(bytes(data))
    if verify(tampered, pem).returncode == 0:
        faults.append("a signed program changed after signing still verifies")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1

    # The uninstaller exists only once the installer has run.
    status = installer.run_in_own_prefix(os.path.abspath(installer.__file__), [
        "--scripts", str(args.scripts), "--work", str(work / "prefix"), "--installer",
        str(setup), "--stage", str(stage), "--data", str(args.data), "--version",
        args.version, "--certificate", str(pem)])
    if status == 0:
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
