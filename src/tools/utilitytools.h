#pragma once
// The tools subsystem's windows in the tool registry: the batch parameter dialog ("fmuserexec"), which
// hands its texts back through its properties, the calculator ("fmcalc") and Format String ("fmfstr"),
// which keeps its format strings in the settings.
#include "base/ttools01.h"

class ToolRegistry;
struct AppSettings;

void RegisterUtilityTools(ToolRegistry& registry, AppSettings& settings, KeyDocument& document);
