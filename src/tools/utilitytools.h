#pragma once
// The tools subsystem's windows in the tool registry: the batch parameter dialog ("fmuserexec"), which
// hands its texts back through its properties; the SQL library ("fmcomsql"), which reads the library
// file the settings name; FastSQL ("fmfastsql"), which hands its list to the main window; the
// calculator ("fmcalc"); Format String ("fmfstr"), which keeps its format strings in the settings.
class ToolRegistry;
class Tfmmain;

void RegisterUtilityTools(ToolRegistry& registry, Tfmmain& main);
