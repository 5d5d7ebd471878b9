#include <cstdio>

int main()
{
    std::fputs("graylevel: the window is not there yet; the conversion is exercised by the tests\n",
               stderr);
    return 0;
}
