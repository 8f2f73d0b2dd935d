/* Gives a separate library one function to export, with a fixed result. */
int fake_dependency_value(void) {
    return 1;
}
