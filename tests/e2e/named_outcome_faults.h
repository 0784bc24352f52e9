// The outcomes of a read that the storage module has a name for: a field of the command or of its
// parameter list refused, as a controller gives them, and a transfer longer or shorter than its
// buffer, as the library gives them. As the settings of a simulator fault.
#pragma once

namespace kdxtest {

const char* const kNamedOutcomes[] = {"status=0 command=0xFF scsi=2 key=5 asc=0x24 ascq=0",
                                      "status=0 command=0xFF scsi=2 key=5 asc=0x26 ascq=0", "status=0x8000000D",
                                      "status=0x8000000C"};

}  // namespace kdxtest
