// Benchmarks of the screen composition.
