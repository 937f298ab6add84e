#!/usr/bin/python3
"""The report's HTML page as a browser renders it.

page-in-browser.py VANTORELLE_CLI

Writes a run log with real runs of the command line on the emulator, makes the report
as JSON and as a page, renders the page in Debian's headless Chromium and checks that
the rendered page holds its three charts (SVG, each with a title) and the summary's
numbers, and that the page names nothing to load. Exits 77 (skipped) only when
Chromium is not installed.
"""
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def count(n):
    return f"{n:,}"


def percent(share):
    return "-" if share is None else f"{share * 100:.1f} %"


class Dom(html.parser.HTMLParser):
    """The charts (svg elements with the role img) with their title, and the summary table's rows."""

    def __init__(self):
        super().__init__()
        self.stack = []
        self.svgs = []  # the text of each svg's first title
        self.summary = {}
        self.in_summary = False
        self.cells = None
        self.text = ""

    def handle_starttag(self, tag, attrs):
        self.stack.append(tag)
        if tag == "svg" and ("role", "img") in attrs:
            self.svgs.append(None)
        if tag == "table" and ("class", "summary") in attrs:
            self.in_summary = True
        if self.in_summary and tag == "tr":
            self.cells = []
        if tag in ("th", "td", "title"):
            self.text = ""

    def handle_endtag(self, tag):
        while self.stack and self.stack.pop() != tag:
            pass
        if tag == "title" and "svg" in self.stack and self.svgs and self.svgs[-1] is None:
            self.svgs[-1] = self.text
        if self.in_summary and tag in ("th", "td") and self.cells is not None:
            self.cells.append(self.text.strip())
        if self.in_summary and tag == "tr" and self.cells:
            self.summary[self.cells[0]] = self.cells[-1]
        if tag == "table":
            self.in_summary = False

    def handle_data(self, data):
        self.text += data


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=120, **kwargs)


def main(cli):
    browser = shutil.which("chromium")
    if not browser:
        print("skipped: Debian's chromium is not installed (apt-get install chromium)")
        return 77
    folder = tempfile.mkdtemp(prefix="vantorelle-report-page-")
    log = os.path.join(folder, "units.jsonl")
    for setup in ("device=16", "device=16", "device=139", "device=16,cpu=13", "device=32,faults=refuse@4-200"):
        run([cli, "flash", "--yes", "-q", "--log", log, "--emulate=" + setup])
    run([cli, "identify", "--log", log, "--emulate=device=16"])
    with open(log, "a", encoding="utf-8") as stream:
        stream.write('{"event":"result","time":"2026-12-\n')
    summary = json.loads(run([cli, "report", "--json", log]).stdout)
    page = os.path.join(folder, "report.html")
    made = run([cli, "report", "--html", page, log])
    if made.returncode != 0:
        fail(f"report --html exited {made.returncode}: {made.stderr}")

    source = open(page, encoding="utf-8").read()
    loads = re.findall(r"<[^>]+\s(?:src|href|xlink:href|action|poster)\s*=|url\(|@import|https?://", source, re.I)
    if loads:
        fail(f"the page names something to load: {loads}")

    rendered = run([browser, "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + folder + "/profile",
                    "--dump-dom", "file://" + page])
    if rendered.returncode != 0 or "<body" not in rendered.stdout:
        fail(f"chromium did not render the page ({rendered.returncode}): {rendered.stderr[-2000:]}")
    dom = Dom()
    dom.feed(rendered.stdout)

    if len(dom.svgs) != 3 or not all(dom.svgs):
        fail(f"expected three charts, each with a title; got {dom.svgs}")
    expected = {
        "Units flashed": count(summary["units"]),
        "OK": count(summary["ok"]),
        "Failed (left unchanged)": count(summary["failed"]),
        "Partly written": count(summary["partial"]),
        "Yield": percent(summary["yield"]),
        "Run records": count(summary["records"]),
        "Skipped lines (damaged or not run records)": count(summary["skippedLines"]),
    }
    for row, value in expected.items():
        if dom.summary.get(row) != value:
            fail(f"summary row {row!r}: page shows {dom.summary.get(row)!r}, the JSON says {value!r}")
    if summary["units"] != 5 or summary["ok"] != 3 or summary["skippedLines"] != 1:
        fail(f"the runs were 5 flashes, 3 of them ok, and one damaged line: {summary}")
    for reason in summary["failureReasons"]:
        if reason["text"] not in rendered.stdout.replace("&nbsp;", " "):
            fail(f"failure reason {reason['text']!r} is not on the page")
    shutil.rmtree(folder)
    print(f"ok: 3 charts ({', '.join(dom.svgs)}); summary {expected}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
