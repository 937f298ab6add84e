#!/usr/bin/python3
"""Checks vantorelle-cli --json output, or --log lines, against docs/cli-events.schema.json.

validate-events.py SCHEMA FILE...           each FILE is one run's stdout: every line an
                                             event, exactly one result, and it comes last
                                             (a station's: exactly one totals, last; a
                                             report's: its one report event)
validate-events.py SCHEMA --record FILE...  every line of each FILE is a run log record

Prints each fault with its file and line; exits 1 when there was one.
"""
import json
import sys

import jsonschema


def main(argv):
    schema = json.load(open(argv[1], encoding="utf-8"))
    records = argv[2] == "--record"
    files = argv[3:] if records else argv[2:]
    if records:
        record_schema = dict(schema["definitions"]["runRecord"], definitions=schema["definitions"])
        validator = jsonschema.Draft7Validator(record_schema)
    else:
        validator = jsonschema.Draft7Validator(schema)
    faults = []
    for name in files:
        with open(name, encoding="utf-8") as stream:
            lines = stream.read().splitlines()
        events = []
        for number, line in enumerate(lines, 1):
            try:
                event = json.loads(line)
            except ValueError as error:
                faults.append(f"{name}:{number}: not JSON ({error}): {line[:120]}")
                continue
            events.append(event)
            for error in validator.iter_errors(event):
                faults.append(f"{name}:{number}: {'/'.join(map(str, error.path))}: {error.message}")
        if not records:
            kinds = [event.get("event") for event in events]
            last = "totals" if "station" in kinds or "totals" in kinds else "report" if "report" in kinds else "result"
            if kinds.count(last) != 1 or kinds[-1:] != [last] or ("result" in kinds and last == "totals"):
                faults.append(f"{name}: the stream must end in its one {last} event, got {kinds}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
