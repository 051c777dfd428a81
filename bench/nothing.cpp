// A program that does nothing: bench/runner measures what the runner adds to
// a run against it.  Built as the solutions are, in C++.
int main() { return 0; }
