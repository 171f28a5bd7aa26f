#pragma once
// The tools subsystem's windows in the tool registry: the batch parameter dialog ("fmuserexec"), which
// hands its texts back through its properties.
class ToolRegistry;

void RegisterUtilityTools(ToolRegistry& registry);
