#include "app.h"
int main() { return 0; }
