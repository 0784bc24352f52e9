# Sourced by the scripts that tell a run's writes in the stand-in's request log
# (measure-repeated-reads.sh; fault-sweep.py reads the line below): WRITE_FILTER, the SQL
# condition on request_log that holds for a configuration write. That is data sent to the
# controller or a device, a device command that carries its change in the CDB alone (but the
# controller scan, 0x02, which changes nothing), or a controller command that moves no data. An
# enclosure's revision page selected before it is read is a step of that read.
export WRITE_FILTER="call IN ('bmic', 'scsi', 'passthru')
    AND ((direction IN (2, 82) AND (length > 0 OR (opcode & 255) <> 2)) OR (call = 'bmic' AND direction = 3))
    AND cdb NOT LIKE '0AE00090%' AND cdb NOT LIKE 'C5__000AE00090%'"
