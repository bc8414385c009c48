// The program: one run of the game sequence.
#include "Gamev2.h"

int main() { return vortanox::playVortanox(); }
