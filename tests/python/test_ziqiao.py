"""The Python module against ziqiao-cli: the same bytes on real text, the
same refusals and losses with their places, whatever the cuts of a stream."""
import concurrent.futures
import os
import re
import subprocess

import pytest

import ziqiao

CLI = os.environ["ZIQIAO_CLI"]
DATA = os.environ["ZIQIAO_TEST_DATA_DIR"]
CORPORA = os.environ["ZIQIAO_TEST_CORPUS_DIR"]
TIMEOUT = 120


def data(name):
    with open(os.path.join(DATA, name), "rb") as f:
        return f.read()


def corpus(name):
    return os.path.join(CORPORA, name)


def cli(args, path, tmp_path, *extra):
    """ziqiao-cli's status, output (None where it wrote none) and standard error."""
    target = tmp_path / "cli.out"
    if target.exists():
        target.unlink()
    run = subprocess.run([CLI, *args, *extra, "-o", str(target), path], capture_output=True,
                         timeout=TIMEOUT)
    return run.returncode, target.read_bytes() if target.exists() else None, run.stderr.decode()


def outcome(call):
    """The bytes, or the error's class and place."""
    try:
        return call()
    except ziqiao.Error as e:
        return (type(e).__name__, e.line, e.column, e.code, e.lost, e.refused, e.output)


# ziqiao-cli's options, the module's, and a file of real text.
CASES = [
    (["-s"], dict(script="s"), corpus("big5.txt")),
    (["-s", "--chars"], dict(script="s", words=False), corpus("big5.txt")),
    (["-s", "--strict"], dict(script="s", strict=True), corpus("big5.txt")),
    (["-s", "--to", "gbk"], dict(script="s", to="gbk"), corpus("big5.txt")),
    (["-t"], dict(script="t"), corpus("real-gb2312.txt")),
    (["-t", "--chars"], dict(script="t", words=False), corpus("real-gb2312.txt")),
    (["-t", "--phrases"], dict(script="t", phrases=True), corpus("real-gb2312.txt")),
    (["-t", "--region", "hk"], dict(script="t", region="hk"), corpus("real-gb2312.txt")),
    (["-t", "--to", "utf-8"], dict(script="t", to="utf-8"), corpus("real-gb2312.txt")),
    (["-t", "--from", "auto"], dict(script="t", from_="auto"), corpus("real-gb2312.txt")),
    (["--from", "gb2312", "--to", "utf-16"], dict(script=None, from_="gb2312", to="utf-16"),
     corpus("real-gb2312.txt")),
    (["-s"], dict(script="s"), corpus("real-big5.txt")),
    (["-s", "--force"], dict(script="s", force=True), corpus("real-big5.txt")),
    (["-s", "--from", "cp950", "--to", "gbk"], dict(script="s", from_="cp950", to="gbk"),
     corpus("real-big5.txt")),
    (["-t", "--from", "utf-8", "--to", "big5"], dict(script="t", from_="utf-8", to="big5"),
     os.path.join(DATA, "taohuayuan-utf8.txt")),
    (["-s"], dict(script="s"), os.path.join(DATA, "taohuayuan-utf8.txt")),
]


@pytest.mark.parametrize("args,kwargs,path", CASES, ids=lambda c: " ".join(c) if isinstance(c, list) else None)
def test_equals_the_command_line_on_real_text(args, kwargs, path, tmp_path):
    with open(path, "rb") as f:
        text = f.read()
    status, expected, stderr = cli(args, path, tmp_path)
    got = outcome(lambda: ziqiao.convert(text, **kwargs))
    if status == 0:
        assert got == expected
    elif status == 3:  # --strict: written whole, the loss an error
        assert got[0] == "LossError" and got[6] == expected
        assert f"{got[4]} characters lost" in stderr
    else:
        assert status == 4 and got[0] == "RefusedError", stderr
        first = re.search(r"at line (\d+), column (\d+) \((0x[0-9A-F]+)\)", stderr)
        if first:
            assert got[1:4] == (int(first[1]), int(first[2]), int(first[3], 16))
        else:  # the start as a whole: no place, no output
            assert got[1:4] == (None, None, None) and got[6] == b""


# 镕 is GBK's, not GB2312's; 沬 (BIG5 0xAA7A) has no GB2312 form.
STREAMS = [
    (dict(script="s"), data("taohuayuan-big5.txt") + b"\xaa\x7a\xa4\x48\n"),
    (dict(script="s", words=False, strict=True), data("taohuayuan-big5.txt") + b"\xaa\x7a\n"),
    (dict(script="t"), data("taohuayuan-gb2312.txt") + b"\xd6\xec\xe9\x46\xbb\xf9\n"),
    (dict(script="t", force=True), data("taohuayuan-gb2312.txt") + b"\xd6\xec\xe9\x46\n"),
    (dict(script="t", to="utf-8"), data("taohuayuan-gb2312.txt") + b"\xd6\xec\xe9\x46\n"),
    (dict(script=None, from_="utf-8", to="gb18030"), data("taohuayuan-utf8.txt")),
    (dict(script="s", from_="auto"), data("taohuayuan-big5.txt")),
]


def streamed(kwargs, pieces):
    def run():
        converter = ziqiao.Converter(**kwargs)
        out = b"".join(converter.convert(p) for p in pieces)
        return out + converter.finish()
    return outcome(run)


@pytest.mark.parametrize("kwargs,text", STREAMS, ids=lambda c: repr(c) if isinstance(c, dict) else None)
def test_stream_cut_at_every_offset_equals_the_whole(kwargs, text):
    whole = outcome(lambda: ziqiao.convert(text, **kwargs))
    for cut in range(len(text) + 1):
        parts = streamed(kwargs, [text[:cut], text[cut:]])
        # A stream's error holds the output of finish() alone.
        if isinstance(whole, tuple):
            assert parts[:6] == whole[:6], cut
        else:
            assert parts == whole, cut
    one_by_one = streamed(kwargs, [text[i:i + 1] for i in range(len(text))])
    assert one_by_one[:6] == whole[:6] if isinstance(whole, tuple) else one_by_one == whole


def test_the_cases_hold_what_they_are_for():
    kinds = [outcome(lambda k=k, t=t: ziqiao.convert(t, **k)) for k, t in STREAMS]
    assert isinstance(kinds[0], bytes) and b"\xa1\xa1" in kinds[0]  # the loss as GB2312's filler
    assert kinds[1][0] == "LossError" and kinds[2][0] == "RefusedError"
    assert isinstance(kinds[3], bytes) and kinds[4][0] == "RefusedError"


def test_errors_carry_their_place(tmp_path):
    text = b"abc\n\n  \xd6\xec\xe9\x46\n"
    with pytest.raises(ziqiao.RefusedError) as refused:
        ziqiao.convert(text, "t")
    e = refused.value
    assert (e.line, e.column, e.code, e.reason, e.refused) == (3, 5, 0xE946, "codes", 1)
    assert "line 3, column 5 (0xE946)" in str(e)
    # The output as it came, as ziqiao-cli writes it to a stream it cannot take back.
    assert e.output == subprocess.run([CLI, "-t"], input=text, capture_output=True,
                                      timeout=TIMEOUT).stdout

    path = tmp_path / "loss.big5"
    path.write_bytes(b"\xa4\x48\n\xa4\x48\xaa\x7a\xaa\x7a\n")
    status, _, report = cli(["-s", "--strict", "--report"], str(path), tmp_path)
    first = re.search(r":(\d+):(\d+): .*(0x[0-9A-F]+) -> filler", report)
    with pytest.raises(ziqiao.LossError) as lost:
        ziqiao.convert(path.read_bytes(), "s", strict=True)
    e = lost.value
    assert status == 3 and first
    assert (e.line, e.column, e.code, e.character, e.lost) == (
        int(first[1]), int(first[2]), int(first[3], 16), "沬", 2)

    with pytest.raises(ziqiao.RefusedError) as start:
        ziqiao.convert(data("taohuayuan-utf8.txt"), "s")
    assert (start.value.reason, start.value.line, start.value.output) == ("utf-8", None, b"")
    assert isinstance(start.value, ziqiao.Error) and isinstance(start.value, Exception)


def test_bad_arguments():
    for kwargs in [dict(from_="klingon"), dict(to="auto"), dict(script="x"),
                   dict(script=None, from_="big5"), dict(words=False, region="tw"),
                   dict(region="mars"), dict(phrases=True, region="hk")]:
        with pytest.raises(ValueError):
            ziqiao.convert(b"a", **kwargs)
    # Through Unicode too, with words of another length.
    assert ziqiao.convert("内存".encode(), script="t", from_="utf-8", to="utf-8",
                          phrases=True) == "記憶體".encode()
    with pytest.raises(TypeError):
        ziqiao.convert("a str, not bytes")
    converter = ziqiao.Converter("s")
    assert converter.convert(b"\xa4\x48") + converter.finish() == ziqiao.convert(b"\xa4\x48")
    with pytest.raises(RuntimeError):
        converter.finish()


def test_version_is_the_command_lines():
    version = subprocess.run([CLI, "--version"], capture_output=True, text=True,
                             timeout=TIMEOUT).stdout.split()[1]
    assert ziqiao.__version__ == version


def test_threads_convert_at_once():
    text = open(corpus("real-gb2312.txt"), "rb").read()
    text = text[:text.index(b"\n", 200000) + 1]
    expected = ziqiao.convert(text, "t")
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda _: ziqiao.convert(text, "t"), range(8)))
    assert results == [expected] * 8


def test_lost_counts_as_it_goes():
    # UTF-8 writes every character; GB2312 lacks 沬.
    converter = ziqiao.Converter("s", from_="big5", to="utf-8", words=False)
    out = converter.convert(b"\xaa\x7a\xa4\x48") + converter.finish()
    assert converter.lost == 0 and len(out.decode()) == 2
    converter = ziqiao.Converter("s", words=False)
    converter.convert(b"\xaa\x7a\xaa\x7a\n")
    converter.finish()
    assert converter.lost == 2 and converter.refused == 0
