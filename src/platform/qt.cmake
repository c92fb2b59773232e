# Qt side of the platform layer (message boxes, windows, geometry): see below.
