#!/usr/bin/env bash
# Writes on standard output a simulated topology of C controllers of D SAS drives each, shaped like
# the large shipped one: arrays of four drives (of 4 x D / 1,024 past 1,024 drives, so that a
# controller holds at most 256 logical drives) with one logical drive each (RAID 5 and 1+0 in
# turn), the drives in boxes of 25 bays, the first two boxes of a controller internal cages and the
# others external enclosures. A controller of up to 256 drives names 256 drives and 64 logical drives
# in its maps; one of more names 8,192 and 2,048 (max_physical, max_logical), so that the larger
# sizes differ in their drives alone.
#   scripts/scale-topology.sh C D
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 controllers drives" >&2; exit 2; }
awk -v controllers="$1" -v drives="$2" '
function port(box) { return box <= 2 ? "1I" : "1E" }
function place(d,  box) { box = int(d / 25) + 1; return port(box) ":" box ":" (d % 25 + 1) }
function comma(more) { return more ? "," : "" }
BEGIN {
    # The host numbers logical drives in one byte: past 1,024 drives the arrays grow instead.
    width = drives > 1024 ? 4 * int((drives + 1023) / 1024) : 4
    printf "{\n  \"name\": \"scale-%dx%d\",\n  \"controllers\": [\n", controllers, drives
    for (c = 1; c <= controllers; ++c) {
        printf "    {\n      \"slot\": %d, \"model_code\": \"0x4A2B1A7D\", \"firmware\": \"5.02\",\n", c
        printf "      \"serial\": \"KDXC%05d\", \"chassis_serial\": \"KDXS%05d\",", 100 + c, 100 + c
        printf " \"cache_serial\": \"KDXK%05d\",\n", 100 + c
        printf "      \"sas\": true, \"max_logical\": %d, \"max_physical\": %d,\n", (drives > 256 ? 2048 : 64),
               (drives > 256 ? 8192 : 256)
        printf "      \"pci\": { \"bus\": %d, \"device\": 0, \"function\": 0 },\n", 7 + c
        printf "      \"physical_drives\": [\n"
        for (d = 0; d < drives; ++d)
            printf "        { \"location\": \"%s\", \"blocks\": 286739329, \"model\": \"QV      KX0146SAS15\"," \
                   " \"serial\": \"KXS%d%04d\", \"firmware\": \"KX04\", \"interface\": \"SAS\", \"rpm\": 15000," \
                   " \"link_rate\": 9 }%s\n", place(d), c, d, comma(d + 1 < drives)
        printf "      ],\n      \"arrays\": [\n"
        for (d = 0; d + width <= drives; d += width) {
            members = ""
            for (m = d; m < d + width; ++m) members = members (m > d ? ", " : "") "\"" place(m) "\""
            printf "        { \"drives\": [%s], \"logical_drives\": [{ \"raid\": \"%s\", \"stripe_kb\": 64 }] }%s\n",
                   members, (d / width) % 2 ? "1+0" : "5", comma(d + 2 * width <= drives)
        }
        printf "      ],\n      \"enclosures\": [\n"
        boxes = int((drives + 24) / 25)
        for (b = 1; b <= boxes; ++b)
            printf "        { \"box\": %d, \"kind\": \"%s\", \"port\": \"%s\", \"bays\": 25, \"serial\": \"KDXE%03d%02d\"," \
                   " \"sep\": true }%s\n", b, b <= 2 ? "cage" : "enclosure", port(b), c, b, comma(b < boxes)
        printf "      ]\n    }%s\n", comma(c < controllers)
    }
    printf "  ]\n}\n"
}'
