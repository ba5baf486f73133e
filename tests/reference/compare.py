#!/usr/bin/env python3
"""Puts the client's reading of the game messages against a second one: gamecodec.py, a codec of the
game messages written apart from the client's code.

The server side: every body of the game-server stand-in's catalogue, at every profile, is read by the
client's dispatcher (the ServerReadings case of the test binary writes what it made of it: the events of
g_game raised, with their arguments, and the values of the Lua expressions that readings.SERVER asks
for) and decoded by gamecodec to its last byte; the two are compared field by field.

The client side: every call of readings.CALLS runs in a session with the stand-in (the BuilderReadings
case), its frames are unframed with the session's XTEA key and decoded by gamecodec, and each message is
compared with the fields the call was given. A call that expects nothing must send nothing.

The known disagreements (DISAGREEMENTS.md) are listed in readings.KNOWN with their reasons: each is
expected to fail, and one that holds after all fails the run, so that its entry goes.

    compare.py --tests build/tests/quarvel_tests [--profiles 860,1098] [--verbose]
"""
from __future__ import annotations

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the source tree gets nothing of a run
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gamecodec as gc  # noqa: E402
import readings  # noqa: E402

PROFILES = ["860", "1098", "1281", "1340", "1510"]


def squeeze(name: str) -> str:
    """A name without its underscores and case: "bossRaceId", "boss_race_id" and "BossRaceID" are one."""
    return name.replace("_", "").lower()


INVALID_POSITION = {"x": 65535, "y": 65535, "z": 255}


# ------------------------------------------------------------------ values


def plain(value):
    """A value of the client's JSON as the reference writes it: objects (userdata) as the ids and counts
    that tell them apart."""
    if isinstance(value, dict):
        if "class" in value and isinstance(value.get("class"), str):
            out = {}
            if value.get("id") is not None:
                out["id"] = value["id"]
                out["item_id" if value["class"] == "Item" else "creature_id"] = value["id"]
            if value.get("countOrSubType") is not None:
                out["count"] = value["countOrSubType"]
            if value.get("name") is not None:
                out["name"] = value["name"]
            if isinstance(value.get("position"), dict):
                out["position"] = plain(value["position"])
            return out
        return {k: plain(v) for k, v in value.items()}
    if isinstance(value, list):
        return [plain(v) for v in value]
    return value


def differences(ref, cli, path="", sides=("reference", "client")) -> list[str]:
    """Where the second value (the client's) differs from the first (the reference's); a table compares
    the keys both have, and must share at least one. readings.ANY matches any value."""
    if ref is readings.ANY or ref == readings.ANY:
        return []
    a, b = sides
    # Scripts get the invalid position as nil, and an item or a creature as its object.
    if ref == INVALID_POSITION and cli is None:
        return []
    if isinstance(ref, int) and not isinstance(ref, bool) and isinstance(cli, dict) and "id" in cli and "class" not in cli:
        cli = cli["id"]
    if isinstance(ref, bool):
        ref = int(ref)
    if isinstance(cli, bool):
        cli = int(cli)
    if isinstance(ref, dict):
        if isinstance(cli, list) and not cli:
            cli = {}
        if isinstance(cli, list):
            # A record that reaches scripts as an array keeps its fields in order.
            out = []
            for i, (r, c) in enumerate(zip(ref.values(), cli)):
                out += differences(r, c, f"{path}[{i + 1}]", sides)
            return out
        if not isinstance(cli, dict):
            return [f"{path or 'value'}: {a} {ref!r}, {b} {cli!r}"]
        theirs = {squeeze(k): k for k in cli}
        shared = [k for k in ref if squeeze(k) in theirs]
        if ref and cli and not shared:
            return [f"{path or 'value'}: no key in common ({a} {sorted(ref)}, {b} {sorted(cli)})"]
        out = []
        for k in shared:
            out += differences(ref[k], cli[theirs[squeeze(k)]], f"{path}.{k}" if path else k, sides)
        return out
    if isinstance(ref, list):
        if isinstance(cli, dict) and not cli:
            cli = []
        if not isinstance(cli, list):
            return [f"{path or 'value'}: {a} list {ref!r}, {b} {cli!r}"]
        if len(ref) != len(cli):
            return [f"{path or 'value'}: {a} has {len(ref)} entries, {b} {len(cli)}"]
        out = []
        for i, (r, c) in enumerate(zip(ref, cli)):
            out += differences(r, c, f"{path}[{i}]", sides)
        return out
    if isinstance(ref, (int, float)) and isinstance(cli, (int, float)):
        # The client hands numbers to scripts as doubles: above 2^53 only their nearest double is kept.
        if float(ref) == float(cli) or (isinstance(ref, float) and abs(ref - cli) <= 1e-9 * max(1, abs(ref))):
            return []
        return [f"{path or 'value'}: {a} {ref!r}, {b} {cli!r}"]
    if ref != cli:
        return [f"{path or 'value'}: {a} {ref!r}, {b} {cli!r}"]
    return []


def field(fields: dict, path: str):
    """A field of the reference's message by a dotted path ("creature.id", "items[0].item_id"); "" is the
    whole message."""
    value = fields
    for part in re.findall(r"[^.\[\]]+|\[\d+\]", path):
        if part.startswith("["):
            value = value[int(part[1:-1])]
        else:
            value = value[part]
    return value


# ------------------------------------------------------------------ results


class Results:
    def __init__(self, verbose: bool):
        self.passed = 0
        self.failed = []
        self.expected = []
        self.verbose = verbose

    def check(self, key: tuple, problems: list[str]):
        """One comparison: key names it (side, profile, what); a known disagreement must fail."""
        label = " ".join(str(k) for k in key)
        known = readings.known(key)
        if known is not None:
            if problems:
                self.expected.append(f"{label}: {known} ({problems[0]})")
                self.passed += 1
            else:
                self.failed.append(f"{label}: listed as a known disagreement ({known}), but the readings agree")
            return
        if problems:
            self.failed.append(f"{label}: " + "; ".join(problems[:6]))
        else:
            self.passed += 1
            if self.verbose:
                print(f"ok {label}")


# ------------------------------------------------------------------ server side


def server_profile(entry) -> gc.Profile:
    return gc.Profile(entry["version"], entry["features"], entry["protocol_version"])


def decode_body(profile: gc.Profile, things: gc.ThingInfo, body: dict):
    """The reference's messages of a catalogue body, or the DecodeError it raised."""
    centre = dict(zip("xyz", body["centre"]))
    if centre == {"x": 0, "y": 0, "z": 0}:
        centre = None
    try:
        return gc.decode_server(profile, bytes.fromhex(body["bytes"]), things, centre=centre,
                                aware_range=tuple(body["aware"]))
    except gc.DecodeError as e:
        return e


def things_of(entry) -> gc.ThingInfo:
    return gc.ThingInfo({int(k): set(v) for k, v in entry["items"].items()})


def probes_for(dump: list) -> dict:
    """The Lua expressions readings.SERVER asks the client to evaluate after each body, filled with the
    reference's fields of that body: {profile: {index: [expression]}}."""
    out = {}
    for entry in dump:
        profile, things = server_profile(entry), things_of(entry)
        asked = {}
        for index, body in enumerate(entry["bodies"]):
            messages = decode_body(profile, things, body)
            if isinstance(messages, gc.DecodeError) or len(messages) != 1:
                continue
            mapping = readings.SERVER.get(messages[0]["name"], {})
            expressions = []
            for probe in mapping.get("state", {}).values():
                expression = probe[0] if isinstance(probe, tuple) else probe
                try:
                    expressions.append(fill(expression, messages[0]["fields"]))
                except (KeyError, IndexError, TypeError):
                    pass
            if expressions:
                asked[str(index)] = expressions
        out[entry["profile"]] = asked
    return out


def fill(template: str, fields: dict) -> str:
    """A probe's Lua text with each {path} replaced by the reference's field, as a Lua literal."""
    def literal(match):
        value = field(fields, match.group(1))
        if isinstance(value, str):
            return json.dumps(value)
        if isinstance(value, dict) and set(value) == {"x", "y", "z"}:
            return "{x = %d, y = %d, z = %d}" % (value["x"], value["y"], value["z"])
        return str(int(value))
    return re.sub(r"\{([a-z_][a-z0-9_.\[\]]*)\}", literal, template)


def parser_agrees(parser: str, name: str) -> bool:
    own = parser[5:] if parser.startswith("parse") else parser
    return squeeze(own) == squeeze(name) or readings.SAME_MESSAGE.get(parser) == name


def compare_server(dump: list, results: Results):
    for entry in dump:
        profile, things = server_profile(entry), things_of(entry)
        for index, body in enumerate(entry["bodies"]):
            what = f"0x{body['opcode']:02X} {body['parser']}" + (f" {body['variant']}" if body["variant"] else "")
            key = ("server", entry["profile"], what)
            problems = []
            skipped = readings.SKIPS_REST.get(body["parser"])
            if skipped is not None:
                if not any(skipped in line for line in body["log"]):
                    problems.append(f"the client skipped the rest without logging \"{skipped}\"")
            elif not body["consumed"]:
                problems.append("the client did not read the body to its last byte"
                                + (f" (it logged {body['log'][:2]})" if body["log"] else ""))
            messages = decode_body(profile, things, body)
            if isinstance(messages, gc.DecodeError):
                problems.append(f"the reference refused the body: {messages}")
                results.check(key + ("read",), problems)
                continue
            if len(messages) != 1 or messages[0]["opcode"] != body["opcode"]:
                problems.append(f"the reference read {[hex(m['opcode']) for m in messages]}")
                results.check(key + ("read",), problems)
                continue
            message = messages[0]
            if not parser_agrees(body["parser"], message["name"]):
                problems.append(f"the reference names it {message['name']}")
            results.check(key + ("read",), problems)
            compare_fields(key, message, body, results, profile)


def compare_fields(key: tuple, message: dict, body: dict, results: Results, profile: gc.Profile):
    events = body["events"]
    mapping = readings.SERVER.get(message["name"], {})
    expected = []
    if "event" in message:
        expected.append((message["event"]["name"], message["event"]["args"]))
    mapped = ([(mapping["event"], mapping["args"])] if "event" in mapping else []) + mapping.get("events", [])
    if "event" not in message:
        for name, paths, *raises in mapped:
            if raises and not raises[0](message["fields"]):
                continue
            try:
                expected.append((name, [field(message["fields"], p) if p is not None else None for p in paths]))
            except (KeyError, IndexError, TypeError):
                pass  # the field is not in the message at this profile
    for name, args in expected:
        raised = [e for e in events if e["name"] == name]
        if not raised and name in readings.STATEFUL_EVENTS:
            continue
        if not raised:
            results.check(key + (name,), [f"the client raised no {name} (it raised {[e['name'] for e in events]})"])
            continue
        problems = []
        got = raised[0]["args"]
        skip = mapping.get("skip_args", [])
        for i, ref in enumerate(args):
            if ref is None or i in skip:
                continue
            if i >= len(got):
                problems.append(f"argument {i + 1}: the client passes {len(got)} arguments")
                break
            problems += differences(ref, plain(got[i]), f"argument {i + 1}")
        results.check(key + (name,), problems)
    for ref_path, probe in mapping.get("state", {}).items():
        template, kept = probe if isinstance(probe, tuple) else (probe, None)
        try:
            expression = fill(template, message["fields"])
            ref = field(message["fields"], ref_path)
        except (KeyError, IndexError, TypeError):
            continue
        if kept is not None:
            ref = kept(ref, profile)
        got = body["probes"].get(expression)
        if isinstance(got, dict) and "probeError" in got:
            results.check(key + (ref_path,), [f"{expression}: {got['probeError']}"])
            continue
        results.check(key + (ref_path,), differences(ref, plain(got), f"{ref_path} as {expression}"))


# ------------------------------------------------------------------ client side


def decode_as(profile: gc.Profile, things: gc.ThingInfo, body: bytes, name: str) -> dict:
    """The reference's reading of a client body. Where one opcode serves several requests whose bodies
    the reference cannot tell apart (two empty ones), the layout of the request that was made is taken."""
    message = gc.decode_client(profile, body, things)
    if message["name"] == name:
        return message
    for when, alternative, read in gc._CLIENT.get(body[0], ()):
        if alternative == name and (when is None or when(profile)):
            reader = gc.Reader(body)
            reader.p = 1
            fields = read(gc.Ctx(profile, reader, things))
            if reader.left() == 0:
                return {"opcode": body[0], "name": name, "fields": fields}
    return message


def compare_client(dump: list, results: Results):
    calls = {call["id"]: call for call in readings.CALLS}
    for entry in dump:
        profile, things = server_profile(entry), things_of(entry)
        for got in entry["calls"]:
            call = calls[got["id"]]
            problems = []
            if got["error"]:
                problems.append(f"the call raised: {got['error']}")
            bodies = []
            for frame in got["frames"]:
                try:
                    bodies += gc.unframe(profile, bytes.fromhex(frame), xtea_key=entry["xtea_key"])
                except gc.DecodeError as e:
                    problems.append(f"the reference refused the frame {frame}: {e}")
            problems += call_differences(profile, things, call, bodies, got["log"])
            results.check(("client", entry["profile"], got["id"]), problems)


def call_differences(profile, things, call: dict, bodies: list[bytes], log: list[str]) -> list[str]:
    """Where the bodies a call sent differ from the messages it was due to send."""
    want = readings.expected_messages(call, profile)
    if len(bodies) != len(want):
        return [f"{len(bodies)} messages sent where {len(want)} were due"
                + (f" (first {bodies[0].hex()})" if bodies else "")
                + (f", the client logged {log[:2]}" if log else "")]
    problems = []
    if not want and call.get("refusal") and not any(call["refusal"] in line for line in log):
        problems.append(f"refused without logging \"{call['refusal']}\" (logged {log[:2]})")
    for body, (name, fields) in zip(bodies, want):
        try:
            message = decode_as(profile, things, body, name)
        except gc.DecodeError as e:
            problems.append(f"the reference refused {body.hex()}: {e}")
            continue
        if message["name"] != name:
            problems.append(f"the reference reads {body.hex()} as {message['name']}, not {name}")
            continue
        problems += differences(fields, message["fields"], name, ("the call", "the reference"))
        problems += [f"{name}: the reference has no field {k} (it has {list(message['fields'])})"
                     for k in fields if k not in message["fields"]]
    return problems


def self_check(server: list | None, client: list | None, results: Results):
    """The comparison must fail when one field of either side changes: the client's reading of one event
    argument, and one byte of what a request wrote."""
    if server:
        caught = None
        for entry in server:
            profile, things = server_profile(entry), things_of(entry)
            for body in entry["bodies"]:
                messages = decode_body(profile, things, body)
                if isinstance(messages, gc.DecodeError) or len(messages) != 1 or "event" not in messages[0]:
                    continue
                event = messages[0]["event"]
                raised = [e for e in body["events"] if e["name"] == event["name"]]
                numbers = [i for i, a in enumerate(event["args"]) if type(a) is int]
                if not raised or not numbers or len(raised[0]["args"]) <= numbers[0]:
                    continue
                probe = Results(False)
                compare_fields(("self-check",), messages[0], body, probe, profile)
                if probe.failed:
                    continue
                changed = json.loads(json.dumps(body))
                changed["events"][body["events"].index(raised[0])]["args"][numbers[0]] += 1
                compare_fields(("self-check",), messages[0], changed, probe, profile)
                caught = bool(probe.failed)
                break
            if caught is not None:
                break
        results.check(("self-check", "server", "a changed event argument is caught"),
                      [] if caught else ["no failure for an event argument changed by one"])
    if client:
        calls = {call["id"]: call for call in readings.CALLS}
        caught = None
        for entry in client:
            profile, things = server_profile(entry), things_of(entry)
            for got in entry["calls"]:
                call = calls[got["id"]]
                try:
                    bodies = [b for f in got["frames"]
                              for b in gc.unframe(profile, bytes.fromhex(f), xtea_key=entry["xtea_key"])]
                except gc.DecodeError:
                    continue
                if len(bodies) != 1 or len(bodies[0]) < 2 or call_differences(profile, things, call, bodies, []):
                    continue
                changed = bodies[0][:-1] + bytes([bodies[0][-1] ^ 0x01])
                caught = bool(call_differences(profile, things, call, [changed], []))
                break
            if caught is not None:
                break
        results.check(("self-check", "client", "a changed request byte is caught"),
                      [] if caught else ["no failure for a request body whose last byte changed"])


# ------------------------------------------------------------------ running


def run_binary(tests: str, folder: str, requests: dict, cases: str):
    with open(os.path.join(folder, "requests.json"), "w") as out:
        json.dump(requests, out)
    env = dict(os.environ, QUARVEL_READINGS=folder, QUARVEL_NO_DIALOG="1", ALSOFT_DRIVERS="null")
    done = subprocess.run([os.path.abspath(tests), f"--gtest_filter={cases}"], env=env, cwd=folder,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    if done.returncode != 0:
        sys.stdout.write(done.stdout[-20000:])
        raise SystemExit(f"{tests} failed with {done.returncode}")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tests", required=True, help="the quarvel_tests binary")
    parser.add_argument("--profiles", default=",".join(PROFILES))
    parser.add_argument("--keep", help="a folder to keep the client's readings in")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--side", choices=["both", "server", "client"], default="both")
    args = parser.parse_args()
    profiles = args.profiles.split(",")
    results = Results(args.verbose)
    with tempfile.TemporaryDirectory(prefix="quarvel-readings-") as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        requests = {"profiles": profiles, "probes": {}, "calls": readings.calls_json()}
        if args.side in ("both", "server"):
            # A first pass tells the bodies and item types; the state probes need the reference's fields.
            run_binary(args.tests, folder, requests, "ServerReadings.*")
            with open(os.path.join(folder, "server.json")) as f:
                requests["probes"] = probes_for(json.load(f))
        cases = {"both": "ServerReadings.*:BuilderReadings.*", "server": "ServerReadings.*",
                 "client": "BuilderReadings.*"}[args.side]
        run_binary(args.tests, folder, requests, cases)
        server = client = None
        if args.side in ("both", "server"):
            with open(os.path.join(folder, "server.json")) as f:
                server = json.load(f)
            compare_server(server, results)
        if args.side in ("both", "client"):
            with open(os.path.join(folder, "client.json")) as f:
                client = json.load(f)
            compare_client(client, results)
        self_check(server, client, results)
    for line in results.expected:
        print(f"known disagreement: {line}")
    for line in results.failed:
        print(f"FAILED {line}")
    print(f"{results.passed} passed, {len(results.failed)} failed")
    return 1 if results.failed else 0


if __name__ == "__main__":
    sys.exit(main())
