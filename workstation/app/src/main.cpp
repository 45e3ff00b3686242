/*
 * Sets the tone sink first, then returns workstationMain's result as exit code.
 */
#include "app/startup.h"
#include "pc/ports.h"

int main(int argc, char** argv) {
    pc::setToneSink(&pc::hostToneSink());
    return workstationMain(argc, argv);
}
