// Search for a winning replay (brackwen-ride --search).
#pragma once

int runSearch(int argc, char** argv);
