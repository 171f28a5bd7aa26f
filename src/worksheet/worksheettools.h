#pragma once
// The worksheet subsystem's tool windows in the tool registry: LookUp SQL ("fmtsql"), which searches the
// history file named in `settings` (the main window's, read when the window opens).
struct AppSettings;
class ToolRegistry;

void RegisterWorksheetTools(ToolRegistry& registry, const AppSettings& settings);
