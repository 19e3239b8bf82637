// `catjar sim`: plays many seeded games headless with a bot, in parallel processes, and writes one
// JSON line per game and a summary.
#pragma once

// argv[0] is "sim". Returns the process exit code.
int SimMain(int argc, char** argv);
