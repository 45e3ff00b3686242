/*
 * Hands the whole run to installMain, whose result becomes the exit status.
 */
#include "installer/install.h"

int main() {
    return installMain();
}
