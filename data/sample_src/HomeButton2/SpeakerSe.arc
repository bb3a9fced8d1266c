Velbin home-button menu: remote speaker sounds. The platform's menu makes no sound and reads nothing here.
