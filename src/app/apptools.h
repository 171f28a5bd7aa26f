#pragma once
// The application frame's tool windows in the tool registry: "Color and Fonts" ("fmcolor"), which
// changes the scheme `main` keeps and has every worksheet apply it.
class Tfmmain;
class ToolRegistry;

void RegisterAppTools(ToolRegistry& registry, Tfmmain& main);
