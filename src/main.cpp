// valmoro: FA(3) e-invoice validator. The commands live in src/cmd.
#include "cmd/commands.hpp"

int main(int argc, char** argv) { return valmoro::cmd::Main(argc, argv); }
