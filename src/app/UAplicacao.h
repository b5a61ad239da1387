#pragma once
// The program's entry: application object, the windows created once in their fixed order, the
// user-interface loop.

int ExecutaPrograma(int argc, char* argv[]);
