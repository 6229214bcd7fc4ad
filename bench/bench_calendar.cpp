// Benchmarks of the calendar image.
