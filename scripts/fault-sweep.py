#!/usr/bin/env python3
"""Faults each request of the write commands that scripts/fault-sweep-commands lists (with --reads,
of the show commands on every shipped topology) and prints how the faulted runs ended: --help
tells how."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_sweep import sweep  # noqa: E402

if __name__ == "__main__":
    sys.exit(sweep.main(sys.argv[1:]))
