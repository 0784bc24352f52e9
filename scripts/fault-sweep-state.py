#!/usr/bin/env python3
"""Holds the claims of the completion lines of a kdxcli run against the simulated state files, as
the fault sweep does for each of its runs.

  fault-sweep-state.py claims --before STATE --after STATE [--requested STATE] --command LINE OUTPUT...
      holds each claim of the completion lines ("Completed before the failure: ...", "Completed
      after the failure: ...") in the outputs of a run of the kdxcli command line against the
      state before the run and the state after it: a target named as changed shows a change (one
      that already held what the command writes was not changed). --requested is the state a
      run without a fault leaves, whose box names a line may use. Prints each claim with its verdict, "not known" when a line says that what was
      done is not known in whole or in part, and exits 1 when a claim is false or cannot be read
      (2 when a state cannot be read).
"""
import argparse
import os
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_sweep import state  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="what", required=True)
    claims = commands.add_parser("claims")
    claims.add_argument("--before", required=True)
    claims.add_argument("--after", required=True)
    claims.add_argument("--requested")
    claims.add_argument("--command", required=True)
    claims.add_argument("outputs", nargs="+")
    arguments = parser.parse_args()
    try:
        judge = state.Judge(state.State(arguments.before), state.State(arguments.after),
                            state.State(arguments.requested) if arguments.requested else None, arguments.command)
        texts = []
        for path in arguments.outputs:
            with open(path, encoding="utf-8", errors="replace") as output:
                texts.append(output.read())
        verdicts, false = state.claim_verdicts(judge, texts)
    except (OSError, sqlite3.Error) as error:
        print("fault-sweep-state: %s" % error, file=sys.stderr)
        return 2
    for verdict in verdicts:
        print(verdict)
    return 1 if false else 0


if __name__ == "__main__":
    sys.exit(main())
