Velbin home-button menu: sound archive. The platform's menu makes no sound and reads nothing here.
