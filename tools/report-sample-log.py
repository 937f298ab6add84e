#!/usr/bin/python3
"""A run log of a made-up production day, for the report page's picture.

report-sample-log.py > units.jsonl

Three benches (hosts) with two adapters each flash units of three devices over two
days; about one unit in twenty fails with the texts the updater writes. The same
seed gives the same log.
"""
import datetime
import json
import random

DEVICES = [("Receiver RX-6", 100, 31000), ("Transmitter TX-16", 139, 52000), ("Servo S-3", 104, 12000)]
FAILURES = [
    ("unchanged", 1, "Hardware Not Responding!: The device did not answer; check that it is in programming mode"),
    ("partial", 4, "Write Failure!: Device write error!  Data is corrupted!"),
    ("unchanged", 1, "CPU Error!: This device does not have a flashable CPU!"),
    ("partial", 4, "the unit went silent during the flash and does not hold the whole image now: it may have "
                   "been swapped for another mid-flash; flash both again before use"),
]


def main():
    rng = random.Random(13)
    records = []
    for day in (13, 14):
        for bench in range(1, 4):
            host = f"bench-{bench}"
            for adapter in (f"A{bench}0{n}C4D" for n in (1, 2)):
                device = DEVICES[(bench + day) % len(DEVICES)]
                start = datetime.datetime(2026, 12, day, 6 + bench, rng.randint(0, 40), tzinfo=datetime.timezone.utc)
                when = start
                while when < start + datetime.timedelta(hours=6 + bench):
                    name, image, duration = device
                    taken = int(rng.gauss(duration, duration * 0.04))
                    state, status, text = "written", 0, "Flash Complete!"
                    if rng.random() < 0.05 + 0.03 * (bench == 3):
                        state, status, text = rng.choices(FAILURES, weights=(5, 3, 1, 1))[0]
                        taken = rng.randint(900, taken)
                    records.append((when, {
                        "event": "result", "time": when.isoformat(timespec="milliseconds").replace("+00:00", "Z"),
                        "operation": "station", "success": state == "written", "exitStatus": status,
                        "deviceState": state, "text": text, "durationMs": taken, "version": "4.2",
                        "adapterSerial": adapter, "deviceName": name, "host": host,
                        "image": {"id": image, "file": None, "sha256": None},
                        "installedVersion": None, "offeredVersion": None,
                        "adapter": {"kind": "device programmer", "description": "Vantorelle Device Programmer",
                                    "serial": adapter, "backend": "libftdi", "emulated": False}}))
                    when += datetime.timedelta(milliseconds=taken + rng.randint(8000, 40000))
    for _, record in sorted(records, key=lambda r: r[0]):
        print(json.dumps(record, separators=(",", ":")))


if __name__ == "__main__":
    main()
