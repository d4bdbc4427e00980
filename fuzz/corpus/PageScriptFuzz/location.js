window.location = 'ioscallback://a'; location.href = 'x'; location.assign(location.hash + location.search);
document.title = document.title + navigator.userAgent; console.log(1, 2); alert('m');
