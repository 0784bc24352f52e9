// The family names a device is shown by when its own model's name is not known.
#pragma once

namespace Operations {

inline constexpr char kHostControllerFamilyName[] = "Strevan";
inline constexpr char kExternalStorageFamilyName[] = "QV Kadex External Storage";

}  // namespace Operations
