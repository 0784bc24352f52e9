// Messages that several of the shell's commands and functors report in the same words.
#pragma once

namespace CliMessage {

inline constexpr char notSupported[] =
    "This operation is not supported with the current configuration. Use the \"show\" command on devices to show "
    "additional details about the configuration.";
// The two forms of the remove command.
inline constexpr char removeUsage[] =
    "Expecting \"<target> remove drives=#:#,#:#,... [modifyparitygroups=yes|no]\"\n"
    "          \"<target> remove spares=#:#,#:#,...|all\"";
// What a command reports when its first target is of another kind than it acts on.
inline constexpr char controllerTarget[] = "The specified target must be a controller.";
inline constexpr char sepTarget[] = "The specified target must be a SEP.";
inline constexpr char sspNotEnabled[] = "SSP must be enabled in order to perform this operation.";
inline constexpr char operationFailed[] =
    "This command did not complete properly. Please check your configuration for possible hardware or "
    "configuration problems. Use the \"show\" command on devices to show additional details about the "
    "configuration.";

}  // namespace CliMessage
