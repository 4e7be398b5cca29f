"""What the real-window, fault, accessibility, memcheck and start-up scripts share, from the lowest
layer up: waiting (the one wait_until), xproto (the X protocol client), xsession (X servers, window
managers and the session bus), harness (a session with the program in it, driven as a person drives
it) and form (the main form's places and what a person does to it).

CMake puts this folder's parent on PYTHONPATH for every test it declares in Python."""
