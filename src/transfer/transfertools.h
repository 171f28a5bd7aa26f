#pragma once
// The transfer subsystem's tool windows in the tool registry: the export dialog ("fmexport") on the
// worksheet's result, with its current editor as the editor target and the argument as the title.
class ToolRegistry;

void RegisterTransferTools(ToolRegistry& registry);
