// Never built: an executable per library only so that CMake computes and reports that library's
// whole link line for the layering test.
int main()
{
    return 0;
}
